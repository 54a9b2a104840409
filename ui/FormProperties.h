// TFormProperties, the properties of a found file: name, folder, kind, size, times,
// attributes (read-only, hidden, system as the program counts them), permissions and
// owner. For an archive member it shows the archive's facts and names the member.
// Main thread only.
#pragma once

#include <QDialog>
#include <string>

class QFormLayout;

namespace kw {

class TFormProperties : public QDialog {
    Q_OBJECT
  public:
    // `member` is empty for a plain file.
    TFormProperties(const std::string& path, const std::string& member, QWidget* parent);

    // The value shown for the row whose caption is language text `caption`; empty when
    // there is no such row.
    QString Value(int caption) const;

  private:
    void AddRow(int caption, const QString& value);

    QFormLayout* rows_ = nullptr;
};

// Shows the properties of `path` modally; false (after saying so) when the file is gone.
bool ShowProperties(const std::string& path, const std::string& member, QWidget* owner);

}  // namespace kw
