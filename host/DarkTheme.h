// The host's dark theme (--dark): the Fusion style with a dark palette, which
// the plugins' pages inherit. A function of its own so that the plugin's tests
// can show their forms in the very colours the host uses.
#pragma once

class QApplication;
class QPalette;

namespace hosttheme {

QPalette DarkPalette();

// Sets the Fusion style and DarkPalette() on the application.
void ApplyDarkTheme(QApplication& app);

}  // namespace hosttheme
