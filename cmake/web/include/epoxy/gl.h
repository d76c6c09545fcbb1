#pragma once
// Web build: GLES 3 (WebGL 2) in place of libepoxy's desktop GL.
#include <GLES3/gl3.h>
