// The OpenAL devices this machine offers, from ALC enumeration: the stand-in
// for the sound framework's device list.
#pragma once

#include <string>
#include <vector>

class ALDeviceList {
 public:
  // Enumerates the playback devices and the default one; an implementation
  // without the enumeration extension gives an empty list.
  ALDeviceList();

  int GetNumDevices() const { return static_cast<int>(names_.size()); }
  const std::string& GetDeviceName(int index) const { return names_[static_cast<size_t>(index)]; }
  // The name to open for the default device ("" lets OpenAL choose).
  const std::string& GetDefaultDeviceName() const { return default_; }

 private:
  std::vector<std::string> names_;
  std::string default_;
};
