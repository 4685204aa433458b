// NanoVG itself (with fontstash and stb_truetype), compiled as C++.
#include "nanovg.c"
