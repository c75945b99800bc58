/*
 * Holds the dialog's ten controls in one table, built once by controls() from the panel, label and
 * button helpers, and answers lookups on it. find and control look controls up by name.
 * helpContextOf walks a control's parents until one has a help context. panelsFor turns an
 * embedding request into each panel's visibility, place and stacking, using the drawn places from
 * the same table.
 */
#include "app/flow/layout.hpp"

#include <stdexcept>
#include <string>

namespace thp::flow::layout {

const Font kDialogFont{"MS Sans Serif", 11, false};
const Font kPanelFont{"Arial", 16, true};

namespace {

const Font kBoldDialogFont{"MS Sans Serif", 11, true};
// The warm gradient fills the two transfer panels; the cool one fills the help-and-exit strip.
constexpr Rgb kWarm[3] = {{249, 211, 125}, {255, 255, 255}, {255, 238, 221}};
constexpr Rgb kCool[3] = {{194, 205, 254}, {207, 242, 254}, {204, 216, 230}};
// In panelsFor, a panel kept alone is given the whole 632×266 client area.
constexpr Rect kClientArea{0, 0, kClientWidth, kClientHeight};

// A panel gets no parent, so it lies on the dialog itself. It carries kHelpContext, and its
// accessible name is its title.
Control panel(std::string_view name, Rect place, const Rgb (&colours)[3], std::string_view title) {
  Control c;
  c.name = name;
  c.accessibleName = title;
  c.kind = Kind::GradientPanel;
  c.helpContext = kHelpContext;
  c.place = place;
  for (int i = 0; i < 3; ++i) c.gradient[i] = colours[i];
  return c;
}

// A label gets no help context, so F1 on it falls through to its panel's topic. Its accessible
// name is its caption.
Control label(std::string_view name, std::string_view parent, Rect place, std::string_view caption,
              const Font* font) {
  Control c;
  c.name = name;
  c.kind = Kind::Label;
  c.parent = parent;
  c.place = place;
  c.caption = caption;
  c.font = font;
  c.accessibleName = caption;
  return c;
}

Control panelLabel(std::string_view name, std::string_view parent, Rect place,
                   std::string_view caption) {
  Control c = label(name, parent, place, caption, &kPanelFont);
  c.wordWrap = true;
  return c;
}

Control button(std::string_view name, Kind kind, Action action, std::string_view parent, Rect place,
               std::string_view caption, std::string_view accessibleName,
               std::string_view description) {
  Control c;
  c.name = name;
  c.kind = kind;
  c.action = action;
  c.helpContext = kHelpContext;
  c.parent = parent;
  c.place = place;
  c.caption = caption;
  c.accessibleName = accessibleName;
  c.accessibleDescription = description;
  return c;
}

}  // namespace

const std::vector<Control>& controls() {
  // The table is built on the first call only. Pointers and references that find and control hand
  // out stay valid for the whole program.
  static const std::vector<Control> all = [] {
    // Built apart from the list because the label helper takes no colour or description.
    Control version = label("Label1", "Draw3D1", {8, 72, 233, 13},
                            "TransHorvalenPladuna para QT20 V-1.0", &kBoldDialogFont);
    version.colour = Rgb{255, 0, 0};
    version.accessibleDescription = "Versión del programa";
    Control exportTitle = panelLabel("Label3", "Draw3D2", {24, 24, 265, 57},
                                     "Transformar datos desde PLADUNA hacia Horvalen ");
    // The caption ends with a space; the spoken name leaves it out.
    exportTitle.accessibleName = "Transformar datos desde PLADUNA hacia Horvalen";
    return std::vector<Control>{
        panel("Draw3D1", {0, 168, 633, 97}, kCool, "Ayuda y salida"),
        version,
        button("BClose", Kind::CloseButton, Action::Close, "Draw3D1", {256, 32, 89, 25}, "&Salir",
               "Salir", "Cierra la ventana."),
        button("Button1", Kind::PushButton, Action::Help, "Draw3D1", {48, 40, 75, 25}, "F1 Ayuda",
               "F1 Ayuda",
               "Abre el índice de la ayuda. La tecla F1 abre la ayuda de esta ventana."),
        panel("Draw3D2", {0, 0, 315, 169}, kWarm, "Transformar datos desde PLADUNA hacia Horvalen"),
        exportTitle,
        button("BExportar", Kind::OkButton, Action::Export, "Draw3D2", {96, 120, 89, 25}, "Aceptar",
               "Aceptar: transformar datos desde PLADUNA hacia Horvalen",
               "Pide el documento XML de PLADUNA y crea de nuevo las tablas de Horvalen en "
               "C:\\HTEMP."),
        panel("Draw3D3", {316, 0, 317, 169}, kWarm,
              "Transformar datos desde Horvalen hacia PLADUNA"),
        panelLabel("Label4", "Draw3D3", {8, 24, 305, 57},
                   "Transformar datos desde Horvalen hacia PLADUNA"),
        button("BImportar", Kind::OkButton, Action::Import, "Draw3D3", {96, 120, 89, 25}, "Aceptar",
               "Aceptar: transformar datos desde Horvalen hacia PLADUNA",
               "Pide el documento XML de PLADUNA del que salieron las tablas y escribe a su lado "
               "el documento de resultado con el horario de Horvalen."),
    };
  }();
  return all;
}

namespace {

// An empty name returns null at once. This is what ends helpContextOf's walk at a top-level
// control, whose parent is empty.
const Control* find(std::string_view name) {
  if (name.empty()) return nullptr;
  for (const Control& c : controls())
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace

const Control& control(std::string_view name) {
  if (const Control* c = find(name)) return *c;
  // An unknown name is a program error, not a user error, so it throws std::out_of_range rather
  // than thp::Error.
  throw std::out_of_range("No control " + std::string(name));
}

int helpContextOf(std::string_view name) {
  // For example, "Label3" has 0, so the walk moves to its parent "Draw3D2", which gives 3. An
  // empty or unknown name skips the loop.
  for (const Control* c = find(name); c != nullptr; c = find(c->parent))
    if (c->helpContext != 0) return c->helpContext;
  return kHelpContext;
}

const std::vector<std::string_view>& tabOrder() {
  static const std::vector<std::string_view> order = {"BExportar", "BImportar", "Button1",
                                                      "BClose"};
  return order;
}

// Places are read from the table so each view and the drawn layout agree. With Export, Draw3D2
// fills the client area in front, and Draw3D3 is hidden at its drawn place.
std::vector<PanelPlace> panelsFor(Panels panels) {
  const Rect exportPanel = control("Draw3D2").place;
  const Rect importPanel = control("Draw3D3").place;
  switch (panels) {
    case Panels::Export:
      return {{"Draw3D2", true, kClientArea, true}, {"Draw3D3", false, importPanel, false}};
    case Panels::Import:
      return {{"Draw3D2", false, exportPanel, false}, {"Draw3D3", true, kClientArea, true}};
    case Panels::Both:
      // Both leaves the switch and keeps each panel visible at its drawn place, neither raised.
      break;
  }
  return {{"Draw3D2", true, exportPanel, false}, {"Draw3D3", true, importPanel, false}};
}

std::string_view initialFocus(Panels panels) {
  // Only Import starts on BImportar; Both and Export start on BExportar.
  return panels == Panels::Import ? "BImportar" : "BExportar";
}

}  // namespace thp::flow::layout
