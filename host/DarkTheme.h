// The host's dark theme (--dark): one palette, which the host sets on its
// application and the tests set to see the plugin's widgets on it.
#pragma once

#include <QPalette>

QPalette DarkPalette();
