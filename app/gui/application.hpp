#pragma once

class QApplication;

// What the program start sets up for the whole application before the dialog
// is created: the look every window shares.
namespace thp::gui::application {

// Loads Qt's Spanish texts for its own dialogs and buttons, and maps the
// layout's Windows fonts to their nearest metric equivalents where they are
// missing.
void initialise(QApplication& app);

}  // namespace thp::gui::application
