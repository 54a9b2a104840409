// TFolderTree: the model and view of the folders, the two roots, and Locate.

#include "ui/FolderTree.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <utility>

#include "foundation/TextIds.h"
#include "ui/DialogSupport.h"

namespace kw {

TFolderTree::TFolderTree(QWidget* parent) : QWidget(parent), homePath_(QDir::homePath()) {
    title_ = new QLabel(this);
    rootButton_ = CreateRootButton(QStyle::SP_DriveHDIcon);
    homeButton_ = CreateRootButton(QStyle::SP_DirHomeIcon);
    connect(rootButton_, &QToolButton::clicked, this, [this] { ShowRoot(false); });
    connect(homeButton_, &QToolButton::clicked, this, [this] { ShowRoot(true); });

    model_ = new QFileSystemModel(this);
    // A folder picker: no watching (reopening the dialog lists anew), no custom icons.
    model_->setOptions(QFileSystemModel::DontWatchForChanges |
                       QFileSystemModel::DontUseCustomDirectoryIcons);
    model_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    model_->setRootPath("/");
    ShellTreeView1 = new QTreeView(this);
    ShellTreeView1->setObjectName("ShellTreeView1");
    ShellTreeView1->setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column) {
        ShellTreeView1->hideColumn(column);
    }
    ShellTreeView1->setHeaderHidden(true);
    ShellTreeView1->setUniformRowHeights(true);
    title_->setBuddy(ShellTreeView1);
    connect(ShellTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { CurrentChanged(); });
    // Folders are listed and sorted in the background: the located one moves as the
    // tree fills in, until the user moves in the tree.
    connect(model_, &QFileSystemModel::rowsInserted, this, [this](const QModelIndex& under) {
        if (under == model_->index(homePath_).parent()) HideHomeSiblings();
        if (!located_.isEmpty()) ScrollToLocated();
    });
    connect(model_, &QFileSystemModel::layoutChanged, this, [this] {
        if (!located_.isEmpty()) ScrollToLocated();
    });
    connect(ShellTreeView1->verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this] { located_.clear(); });

    auto* header = new QHBoxLayout;
    header->addWidget(title_, 1);
    header->addWidget(rootButton_);
    header->addWidget(homeButton_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addLayout(header);
    column->addWidget(ShellTreeView1, 1);
    Translate();
}

void TFolderTree::Translate() {
    title_->setText(LangQText(305));
    const std::pair<QToolButton*, int> hints[] = {{rootButton_, TextFileSystemRoot},
                                                  {homeButton_, TextHomeFolder}};
    for (const auto& [button, hint] : hints) {
        button->setToolTip(LangQText(hint));
        button->setStatusTip(LangQText(hint));
    }
}

void TFolderTree::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && ShellTreeView1 != nullptr) Translate();
    QWidget::changeEvent(event);
}

QToolButton* TFolderTree::CreateRootButton(int picture) {
    auto* button = new QToolButton(this);
    button->setIcon(style()->standardIcon(static_cast<QStyle::StandardPixmap>(picture)));
    button->setCheckable(true);
    button->setAutoRaise(true);
    return button;
}

bool TFolderTree::IsInHome(const QString& path) const {
    return path == homePath_ ||
           path.startsWith(homePath_.endsWith('/') ? homePath_ : homePath_ + '/');
}

void TFolderTree::ShowRoot(bool home) {
    const QModelIndex homeIndex = model_->index(homePath_);
    homeRoot_ = home && homeIndex.isValid() && homePath_ != "/";
    rootButton_->setChecked(!homeRoot_);
    homeButton_->setChecked(homeRoot_);
    // Home shows as the one top folder: the tree starts at its parent, whose other
    // folders stay hidden.
    ShellTreeView1->setRootIndex(homeRoot_ ? homeIndex.parent() : QModelIndex());
    HideHomeSiblings();
    ShellTreeView1->expand(homeRoot_ ? homeIndex : model_->index("/"));
}

void TFolderTree::HideHomeSiblings() {
    const QModelIndex homeIndex = model_->index(homePath_);
    const QModelIndex parent = homeIndex.parent();
    for (int row = 0; row < model_->rowCount(parent); ++row) {
        ShellTreeView1->setRowHidden(row, parent, homeRoot_ && row != homeIndex.row());
    }
}

bool TFolderTree::Locate(const QString& path) {
    if (!path.startsWith('/') || !QFileInfo(path).isDir()) return false;
    if (homeRoot_ && !IsInHome(path)) ShowRoot(false);
    const QModelIndex index = model_->index(path);
    if (!index.isValid()) return false;
    locating_ = true;
    ShellTreeView1->setCurrentIndex(index);
    locating_ = false;
    located_ = path;
    ScrollToLocated();
    return true;
}

// Once the tree has laid out what was just listed (its scroll range is set in the
// same pass), the located folder goes to the middle of the view.
void TFolderTree::ScrollToLocated() {
    if (scrollQueued_) return;
    scrollQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        scrollQueued_ = false;
        const QModelIndex index = model_->index(located_);
        if (index.isValid() && ShellTreeView1->currentIndex() == index) {
            ShellTreeView1->scrollTo(index, QAbstractItemView::PositionAtCenter);
        }
    });
}

void TFolderTree::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!located_.isEmpty()) ScrollToLocated();  // the view knows its height only now
}

void TFolderTree::CurrentChanged() {
    if (locating_) return;
    located_.clear();
    const QString path = model_->filePath(ShellTreeView1->currentIndex());
    if (path.startsWith('/')) emit FolderChosen(path);
}

}  // namespace kw
