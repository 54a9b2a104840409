// The properties dialog: the facts of one file read with QFileInfo, in rows of caption
// and value, the values selectable so a path can be copied.
#include "ui/FormProperties.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/LangText.h"
#include "foundation/TextIds.h"
#include "platform/TextFormat.h"

namespace kw {

namespace {

QString Text(int number) {
    return QString::fromStdString(LangText(number));
}

QString TimeText(const QDateTime& time) {
    // A time that the file system doesn't supply comes back invalid and is shown as a dash.
    return time.isValid() ? QLocale().toString(time, QLocale::LongFormat) : QString("-");
}

QString KindText(const QFileInfo& info) {
    // The link test has to come first: isDir and isFile follow a link, so a link to a folder would
    // otherwise be shown as a folder.
    if (info.isSymLink()) return Text(TextKindLink);
    if (info.isDir()) return Text(TextKindFolder);
    if (info.isFile()) return Text(TextKindFile);
    return Text(TextKindOther);
}

// Read-only, hidden and system as the search's filters see them.
QString AttributeText(const QFileInfo& info) {
    QStringList words;
    // Looks at the owner's write bit alone, so it doesn't tell whether the current user may write
    // the file.
    if (!(info.permissions() & QFileDevice::WriteOwner)) words << Text(160);
    if (info.fileName().startsWith('.')) words << Text(159);
    // Both tests follow links, so a link whose target is missing gets this word too, as a device
    // or a socket does.
    if (!info.isFile() && !info.isDir()) words << Text(161);
    return words.isEmpty() ? QString("-") : words.join(", ");
}

QString PermissionText(QFileDevice::Permissions p) {
    // The order of the table is the order of the output: owner, group, others, each as r, w, x. A
    // file with mode 0640 reads "rw-r-----".
    const std::pair<QFileDevice::Permission, char> bits[] = {
        {QFileDevice::ReadOwner, 'r'},  {QFileDevice::WriteOwner, 'w'},
        {QFileDevice::ExeOwner, 'x'},   {QFileDevice::ReadGroup, 'r'},
        {QFileDevice::WriteGroup, 'w'}, {QFileDevice::ExeGroup, 'x'},
        {QFileDevice::ReadOther, 'r'},  {QFileDevice::WriteOther, 'w'},
        {QFileDevice::ExeOther, 'x'}};
    QString text;
    for (const auto& [bit, letter] : bits) text += (p & bit) ? QChar(letter) : QChar('-');
    return text;
}

}  // namespace

TFormProperties::TFormProperties(const std::string& path, const std::string& member,
                                 QWidget* parent)
    : QDialog(parent) {
    setObjectName("FormProperties");
    const QFileInfo info(QString::fromStdString(path));
    setWindowTitle(QString::fromStdString(
        LangTextFmt(TextPropertiesCaption, {info.fileName().toStdString()})));
    // Must exist before the first AddRow, which appends to it. It joins the dialog's layout
    // further down, once the rows are filled.
    rows_ = new QFormLayout;
    rows_->setLabelAlignment(Qt::AlignLeft);
    // Only an archive member gets this row; the rows below still describe the file at `path`.
    if (!member.empty()) AddRow(TextPropertyMember, QString::fromStdString(member));
    AddRow(TextPropertyName, info.fileName());
    AddRow(TextPropertyFolder, info.absolutePath());
    AddRow(TextPropertyKind, KindText(info));
    // For a link, name and folder are those of the link itself, while size comes from the target,
    // so the target's path gets its own row.
    if (info.isSymLink()) AddRow(TextPropertyTarget, info.symLinkTarget());
    AddRow(TextPropertySize,
           QString::fromStdString(LangTextFmt(TextPropertyBytes, {int64_t{info.size()}})));
    AddRow(TextPropertyModified, TimeText(info.lastModified()));
    AddRow(TextPropertyRead, TimeText(info.lastRead()));
    AddRow(TextPropertyAttributes, AttributeText(info));
    AddRow(TextPropertyPermissions, PermissionText(info.permissions()));
    AddRow(TextPropertyOwner, info.owner() + " / " + info.group());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Text(402));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* column = new QVBoxLayout(this);
    column->addLayout(rows_);
    column->addWidget(buttons);
    setMinimumWidth(380);
}

void TFormProperties::AddRow(int caption, const QString& value) {
    auto* field = new QLabel(value, this);
    // The object name is the key by which Value finds the field again: caption 12 would become
    // "Value12". A caption must therefore be used for one row only, or the lookup becomes
    // ambiguous.
    field->setObjectName(QString("Value%1").arg(caption));
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    field->setWordWrap(true);
    rows_->addRow(Text(caption), field);
}

QString TFormProperties::Value(int caption) const {
    const auto* field = findChild<QLabel*>(QString("Value%1").arg(caption));
    // Optional rows such as member and link target may be missing, so a failed lookup gives an
    // empty string.
    return field ? field->text() : QString();
}

bool ShowProperties(const std::string& path, const std::string& member, QWidget* owner) {
    // exists() follows links and is false for a link whose target is gone. The second test lets
    // such a link through, so its properties can still be shown.
    if (!QFileInfo::exists(QString::fromStdString(path)) &&
        !QFileInfo(QString::fromStdString(path)).isSymLink()) {
        LangBoxFmt(TitleError, TextPropertiesGone, MB_OK, {path});
        return false;
    }
    TFormProperties dialog(path, member, owner);
    dialog.exec();
    return true;
}

}  // namespace kw
