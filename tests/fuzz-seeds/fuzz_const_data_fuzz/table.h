/* c */
PICK_RESULT_STRUCT Pick[2] = {{1, 2, 3}, {0x10, 5, 6}};
// The literal is unsigned, so this is 4294967295, not -1.
INT64 Big = 0xFFFFFFFF;  // x
bool Flag = true;
char Ch = 65;
RAND_RESULT_STRUCT Rand = {1 2};
