#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "app/flow/main_form.hpp"

class QWindow;

namespace thp::gui {

// The program's one dialog drawn with Qt: the export to Horvalen's tables on
// the left, the import of Horvalen's solution on the right, help and close in
// the strip below. What it does lives in flow::MainFormFlow; this class draws
// the controls of the layout, hands their activation and F1 to the flow,
// embeds itself in the caller's window, and shows the file dialog, the
// messages, the busy cursor and the help the flow asks for.
class TMForm : public QDialog, public flow::MainFormView {
  Q_OBJECT

 public:
  // arguments: the command line after the program name; programDirectory:
  // where Horvalen.ini is written and the help file is looked for.
  TMForm(const QStringList& arguments, const QString& programDirectory);
  ~TMForm() override;

  const DialogState& state() const { return flow_.state(); }
  // "Horvalen.ini" in the program directory.
  std::filesystem::path resultFile() const { return flow_.resultFile(); }

  std::optional<std::filesystem::path> chooseExchangeDocument(
      const FileOpenDialog& dialog) override;
  void showMessage(std::string_view message) override;
  void showReport(std::string_view message, std::string_view details) override;
  void setBusy(bool busy) override;
  void closeDialog() override;
  void showError(std::string_view message) override;
  bool embedInto(std::uint32_t window) override;
  void arrangePanels(flow::Panels panels) override;
  void openHelp(const std::filesystem::path& file, std::optional<int> context) override;

 signals:
  // The close handler has run to its end and the dialog is closed: the
  // program ends. Closing an embedded dialog ends no event loop by itself.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void createControls();
  QWidget* control(std::string_view name) const;
  // details: shown behind "Mostrar detalles..." when not empty.
  void messageBox(QMessageBox::Icon icon, const QString& text, const QString& details = {});

  flow::MainFormFlow flow_;
  std::unique_ptr<QWindow> caller_;  // the calling program's window, embedded mode only
  flow::layout::DrawnControls<QWidget*> controls_;
};

}  // namespace thp::gui
