#include "engine/audio/device_list.h"

#include <AL/alc.h>

#include <cstring>

ALDeviceList::ALDeviceList() {
  if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT") != ALC_TRUE) return;
  // A list of names, each ended by a NUL, the whole list by a second NUL.
  const ALCchar* list = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
  for (const ALCchar* p = list; p && *p; p += std::strlen(p) + 1) names_.emplace_back(p);
  const ALCchar* def = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
  if (def) default_ = def;
}
