/* The browser build's copy of the image reader and writer (the desktop links Debian's shared
   library). */
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
