#include "app/gui/MainForm.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QWindow>
#include <exception>

#include "app/flow/layout.hpp"
#include "app/gui/centred_dialog.hpp"
#include "app/gui/gradient_panel.hpp"
#include "app/gui/gui_platform.hpp"
#include "app/gui/open_dialog.hpp"
#include "base/error.hpp"
#include "storage/platform.hpp"

namespace thp::gui {
namespace {

// Each widget carries the help context the layout gives it, as a Windows
// window does; F1 itself asks the flow by the focused control's name.
constexpr const char* kHelpContextProperty = "HelpContext";

QString fromUtf8(std::string_view text) {
  QString converted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  converted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return converted;
}

QColor colourOf(flow::layout::Rgb rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }
QRect rectOf(flow::layout::Rect r) { return QRect(r.left, r.top, r.width, r.height); }

QFont fontOf(const flow::layout::Font& font) {
  QFont qt(fromUtf8(font.family));
  qt.setPixelSize(font.pixelHeight);
  qt.setBold(font.bold);
  return qt;
}

// A button with a glyph before its caption. Qt has no OK glyph of Windows'
// kind; its "apply" icon, a green tick, is the closest.
QPushButton* bitmapButton(QStyle::StandardPixmap glyph, const QString& caption, QWidget* parent) {
  return new QPushButton(parent->style()->standardIcon(glyph), caption, parent);
}

QWidget* createControl(const flow::layout::Control& c, QWidget* parent) {
  using flow::layout::Kind;
  const QString caption = fromUtf8(c.caption);
  switch (c.kind) {
    case Kind::GradientPanel:
      return new GradientPanel(colourOf(c.gradient[0]), colourOf(c.gradient[1]),
                               colourOf(c.gradient[2]), parent);
    case Kind::Label: {
      auto* label = new QLabel(caption, parent);
      if (c.wordWrap) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      }
      if (c.colour) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colourOf(*c.colour));
        label->setPalette(palette);
      }
      return label;
    }
    case Kind::OkButton:
      return bitmapButton(QStyle::SP_DialogApplyButton, caption, parent);
    case Kind::CloseButton:
      return bitmapButton(QStyle::SP_DialogCloseButton, caption, parent);
    case Kind::PushButton:
      break;
  }
  return new QPushButton(caption, parent);
}

std::filesystem::path toPath(const QString& file) { return QFileInfo(file).filesystemFilePath(); }

std::vector<std::string> utf8(const QStringList& arguments) {
  std::vector<std::string> out;
  for (const QString& argument : arguments) out.push_back(argument.toStdString());
  return out;
}

}  // namespace

TMForm::TMForm(const QStringList& arguments, const QString& programDirectory)
    : flow_(*this, toPath(programDirectory)) {
  createControls();
  flow_.FormCreate(utf8(arguments));
}

TMForm::~TMForm() {
  // The native window is a child of the caller's window wrapper; release it
  // before the wrapper goes.
  if (caller_) destroy();
}

void TMForm::createControls() {
  namespace layout = flow::layout;
  setObjectName(QStringLiteral("MForm"));
  setWindowTitle(fromUtf8(layout::kCaption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(layout::kClientWidth, layout::kClientHeight);
  move(layout::kLeft, layout::kTop);
  setFont(fontOf(layout::kDialogFont));
  setProperty(kHelpContextProperty, layout::kHelpContext);

  // Created in the layout's order, so the two upper panels lie in front of the strip.
  for (const layout::Control& c : layout::controls()) {
    QWidget* parent = c.parent.empty() ? static_cast<QWidget*>(this) : control(c.parent);
    QWidget* widget = createControl(c, parent);
    widget->setObjectName(fromUtf8(c.name));
    widget->setGeometry(rectOf(c.place));
    if (c.font != nullptr) widget->setFont(fontOf(*c.font));
    widget->setAccessibleName(fromUtf8(c.accessibleName));
    widget->setAccessibleDescription(fromUtf8(c.accessibleDescription));
    if (c.helpContext != 0) widget->setProperty(kHelpContextProperty, c.helpContext);
    if (auto* button = qobject_cast<QPushButton*>(widget);
        button && c.action != layout::Action::None)
      connect(button, &QPushButton::clicked, this,
              [this, action = c.action] { flow_.activate(action); });
    controls_.add(c.name, widget);
  }
  const auto& order = layout::tabOrder();
  for (std::size_t i = 1; i < order.size(); ++i)
    setTabOrder(control(order[i - 1]), control(order[i]));
  control(layout::initialFocus(flow::Panels::Both))->setFocus();
}

QWidget* TMForm::control(std::string_view name) const { return controls_.at(name); }

bool TMForm::embedInto(std::uint32_t window) {
  const WId id = window;
  if (platform::nativeWindowExists(id)) caller_.reset(QWindow::fromWinId(id));
  if (!caller_) return false;
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_NativeWindow);
  winId();
  windowHandle()->setParent(caller_.get());
  move(0, 0);
  return true;
}

void TMForm::arrangePanels(flow::Panels panels) {
  for (const flow::layout::PanelPlace& panel : flow::layout::panelsFor(panels)) {
    QWidget* widget = control(panel.name);
    widget->setVisible(panel.visible);
    widget->setGeometry(rectOf(panel.place));
    if (panel.inFront) widget->raise();
  }
  control(flow::layout::initialFocus(panels))->setFocus();
}

void TMForm::openHelp(const std::filesystem::path& file, std::optional<int> context) {
  QString failure;
  const QString name = QString::fromStdString(thp::platform::displayPath(file));
  if (!platform::showHelp(name, context, winId(), failure)) throw Error(failure.toStdString());
}

std::optional<std::filesystem::path> TMForm::chooseExchangeDocument(const FileOpenDialog& dialog) {
  QWidget* owner = caller_ ? nullptr : this;
  const QRect callerFrame = caller_ ? platform::nativeWindowFrame(caller_->winId()) : QRect();
  const std::optional<QString> chosen = showOpenDialog(dialog, owner, caller_.get(), callerFrame);
  if (!chosen) return std::nullopt;
  return toPath(*chosen);
}

void TMForm::showMessage(std::string_view message) {
  messageBox(QMessageBox::NoIcon, fromUtf8(message));
}

void TMForm::showReport(std::string_view message, std::string_view details) {
  messageBox(QMessageBox::NoIcon, fromUtf8(message), fromUtf8(details));
}

void TMForm::setBusy(bool busy) {
  // Override cursors stack; the busy indication does not.
  if (busy && QApplication::overrideCursor() == nullptr)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!busy)
    while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
}

void TMForm::closeDialog() { close(); }

void TMForm::showError(std::string_view message) {
  messageBox(QMessageBox::Critical, fromUtf8(message));
}

void TMForm::messageBox(QMessageBox::Icon icon, const QString& text, const QString& details) {
  // An embedded dialog's boxes belong to the caller's window: as children of
  // the embedded dialog they could open behind it.
  QWidget* owner = caller_ || !isVisible() ? nullptr : this;
  CentredDialog<QMessageBox> box(icon, QString::fromUtf8(flow::kTitle), text, QMessageBox::Ok,
                                 owner);
  // Qt's own box shows the details, hidden until asked for, in a read-only
  // text area that scrolls and copies; thousands of lines stay usable.
  if (!details.isEmpty()) {
    box.setDetailedText(details);
    // Selectable from the keyboard too, so Ctrl+A and Ctrl+C copy it all.
    if (auto* area = box.findChild<QTextEdit*>()) {
      area->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
      area->setAccessibleName(fromUtf8(flow::layout::kReportName));
      area->setAccessibleDescription(fromUtf8(flow::layout::kReportDescription));
    }
    // Wide enough for a notice on one line; a long report scrolls.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
      grid->addItem(new QSpacerItem(560, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                    grid->rowCount(), 0, 1, grid->columnCount());
  }
  if (caller_) {
    box.winId();
    box.windowHandle()->setTransientParent(caller_.get());
    box.over = platform::nativeWindowFrame(caller_->winId());
  }
  box.exec();
}

void TMForm::closeEvent(QCloseEvent* event) {
  if (!flow_.FormClose()) {
    event->ignore();
    return;
  }
  event->accept();
  emit closed();
}

void TMForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    flow_.helpRequested(controls_.nameOf(focusWidget()));
    return;
  }
  // The dialog has no cancel button, so Escape does not close it.
  if (event->matches(QKeySequence::Cancel)) return;
  QDialog::keyPressEvent(event);
}

}  // namespace thp::gui
