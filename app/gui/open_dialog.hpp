#pragma once

#include <QRect>
#include <QString>
#include <optional>

#include "app/flow/run_interface.hpp"

class QWidget;
class QWindow;

namespace thp::gui {

// Shows the file-open dialog the flow describes, modally, as a child of
// parent, or, with no parent widget (an embedded dialog), of the foreign
// window caller, centred over its rectangle on the screen callerFrame.
// Returns the full path the user confirms; nothing when cancelled.
std::optional<QString> showOpenDialog(const FileOpenDialog& description, QWidget* parent,
                                      QWindow* caller = nullptr, QRect callerFrame = {});

}  // namespace thp::gui
