#pragma once
// NanoVG from dpf-source, compiled into our targets from where it is installed.
#include "nanovg.h"
