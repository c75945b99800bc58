#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "app/flow/launch_arguments.hpp"

// The dialog as it was drawn, in pixels at 96 DPI, for every view to draw from:
// the controls with their places, texts, fonts and colours, and which panels
// an embedded dialog keeps.
namespace thp::flow::layout {

struct Rgb {
  std::uint8_t red, green, blue;
  bool operator==(const Rgb&) const = default;
};

struct Rect {
  int left, top, width, height;
  bool operator==(const Rect&) const = default;
};

struct Font {
  std::string_view family;
  int pixelHeight;
  bool bold;
};

enum class Kind {
  GradientPanel,  // filled with a three-colour gradient, top to bottom
  Label,          // transparent
  OkButton,       // the platform's OK glyph before its caption
  CloseButton,    // the platform's close glyph; closes the dialog
  PushButton,
};

// What activating a control asks of the dialog's flow (MainFormFlow::activate).
enum class Action {
  None,    // panels and labels
  Export,  // BExportarClick
  Import,  // BImportarClick
  Help,    // Button1Click: the help file's table of contents
  Close,   // closes the dialog, which runs the close handler
};

struct Control {
  std::string_view name;  // as the dialog's code names it ("BExportar")
  Kind kind = Kind::Label;
  std::string_view parent;  // the panel it lies on; empty for the dialog itself
  Rect place{};             // relative to its parent
  std::string_view caption;
  const Font* font = nullptr;  // the dialog's font when null
  bool wordWrap = false;
  std::optional<Rgb> colour;  // a label's text; the system's when not given
  Rgb gradient[3] = {};       // a panel's start, middle and end colours
  Action action = Action::None;
  int helpContext = 0;  // 0: F1 on it shows its parent's topic
  // What a screen reader says of it: a name that tells what it does (a panel
  // is named by its title), and where useful a description.
  std::string_view accessibleName;
  std::string_view accessibleDescription;
};

inline constexpr std::string_view kCaption = "Exportar e importar datos entre Horvalen y PLADUNA";
inline constexpr int kClientWidth = 632;
inline constexpr int kClientHeight = 266;
inline constexpr int kLeft = 194;  // where it was placed at design time
inline constexpr int kTop = 167;
inline constexpr int kHelpContext = 3;  // the dialog, its panels and its buttons

// The text area that shows a run's report behind "Proceso finalizado", for
// screen readers.
inline constexpr std::string_view kReportName = "Informe del proceso";
inline constexpr std::string_view kReportDescription =
    "Registros escritos y avisos del proceso. Ctrl+A y Ctrl+C lo copian.";

extern const Font kDialogFont;  // "MS Sans Serif", 11 px
extern const Font kPanelFont;   // "Arial", bold, 16 px

// Every control, parents before their children, in the order they lie from
// back to front: the strip, then the two panels over it.
const std::vector<Control>& controls();
const Control& control(std::string_view name);

// What a view made for each control (a window, a widget), by the control's
// name, and the name of what it made, so that activation and F1 reach the
// flow by the layout's names.
template <class Handle>
class DrawnControls {
 public:
  void add(std::string_view name, Handle handle) { byName_[name] = handle; }
  Handle at(std::string_view name) const { return byName_.at(name); }
  // Empty for anything the view did not make for a control.
  std::string_view nameOf(Handle handle) const {
    for (const auto& [name, made] : byName_)
      if (made == handle) return name;
    return {};
  }
  auto begin() const { return byName_.begin(); }
  auto end() const { return byName_.end(); }

 private:
  std::map<std::string_view, Handle> byName_;
};

// The help context F1 shows for the named control: its own, or that of the
// nearest panel around it that has one; the dialog's for an empty or unknown
// name (the dialog itself has the focus).
int helpContextOf(std::string_view name);

// The order Tab walks the buttons in.
const std::vector<std::string_view>& tabOrder();

// The panels the dialog shows for an embedded dialog's request, and the place
// of each: a kept panel alone fills the whole client area, in front of the
// strip; Both keeps the drawn layout.
struct PanelPlace {
  std::string_view name;
  bool visible;
  Rect place;
  bool inFront;  // raised over the strip and the other panel
};
std::vector<PanelPlace> panelsFor(Panels panels);

// The button that has the focus when the dialog opens.
std::string_view initialFocus(Panels panels);

}  // namespace thp::flow::layout
