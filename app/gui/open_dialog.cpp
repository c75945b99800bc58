/*
 * Builds a centred Qt open-file dialog from the flow's FileOpenDialog description, runs it modally
 * and returns the chosen file as an absolute path. nameFilter turns the description's texts into
 * one Qt name filter. With no parent widget but a foreign caller window, the dialog is made
 * transient for that window and centred over its frame before exec.
 */
#include "app/gui/open_dialog.hpp"

#include <QFileDialog>
#include <QFileInfo>
#include <QWindow>

#include "app/gui/centred_dialog.hpp"

namespace thp::gui {
namespace {

QString fromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The filter as Qt names it: "*.xml" for a filter described by its own
// patterns, else "description (patterns)".
QString nameFilter(const FileOpenDialog& description) {
  const QString patterns = fromUtf8(description.filterPatterns);
  // Equal texts, both "*.xml", give the bare "*.xml"; "Archivo" with "*.xml" gives "Archivo
  // (*.xml)".
  if (description.filterDescription == description.filterPatterns) return patterns;
  return fromUtf8(description.filterDescription) + QStringLiteral(" (") + patterns +
         QLatin1Char(')');
}

}  // namespace

std::optional<QString> showOpenDialog(const FileOpenDialog& description, QWidget* parent,
                                      QWindow* caller, QRect callerFrame) {
  CentredDialog<QFileDialog> dialog(parent, fromUtf8(description.title));
  dialog.setObjectName(QStringLiteral("OpenDialogXML"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({nameFilter(description)});
  dialog.setDefaultSuffix(fromUtf8(description.defaultExt));
  if (!description.fileName.empty())
    dialog.selectFile(QFileInfo(description.fileName).absoluteFilePath());
  if (!parent && caller) {
    // winId() creates the native window, so windowHandle() is not null when the transient parent
    // is set.
    dialog.winId();
    dialog.windowHandle()->setTransientParent(caller);
    dialog.over = callerFrame;
  }
  // Cancelling and an empty selection both give nothing.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
}

}  // namespace thp::gui
