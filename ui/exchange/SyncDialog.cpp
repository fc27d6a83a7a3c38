/*
 * Mirrors a CSyncDialogValues: Show copies the values into every control, TakeControls copies the
 * edited controls back, and the values object decides what a task click changes and whether the
 * dialog may close. A task click and Browse both take the controls before acting, so a redraw by
 * Show does not lose unsaved ticks or a typed folder. When validation fails, focus goes to the
 * favorites folder edit.
 */
#include "ui/exchange/SyncDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Creates a check box, names it and adds it to the layout in one step; the text is read as UTF-8
// and the name as Latin-1.
QCheckBox* Box(const char* text, const char* name, QLayout* layout) {
    auto* box = new QCheckBox(QString::fromUtf8(text));
    box->setObjectName(QString::fromLatin1(name));
    layout->addWidget(box);
    return box;
}

} // namespace

CSyncDialog::CSyncDialog(CSyncDialogValues& values, IFileChooser* files, IPrompter& prompter,
                         ISettingsStore& store, QWidget* parent)
    : CDialog(CSyncDialogValues::DialogId, parent), m_values(values), m_files(files),
      m_prompter(prompter), m_store(store) {
    setObjectName(QStringLiteral("syncDlg"));
    setWindowTitle(QStringLiteral("Synchronize Bookmarks"));
    auto* layout = new QVBoxLayout(this);

    auto* taskBox = new QGroupBox(QStringLiteral("Task"));
    auto* taskLayout = new QVBoxLayout(taskBox);
    // The position of each text is its task id (0, 1, 2), which the button group reports and Show
    // compares with TaskChoice.
    const char* taskTexts[] = {"Update Internet Explorer &Favorites", "Update &Tessel bookmarks",
                               "Ad&vanced synchronization"};
    // The group is owned by the dialog and exclusive by default, so exactly one radio can be
    // ticked by clicking.
    auto* group = new QButtonGroup(this);
    for (int task = 0; task < 3; ++task) {
        m_tasks[task] = new QRadioButton(QString::fromUtf8(taskTexts[task]));
        m_tasks[task]->setObjectName(QStringLiteral("task%1").arg(task));
        group->addButton(m_tasks[task], task);
        taskLayout->addWidget(m_tasks[task]);
    }
    // ClickTask may change the boxes, their enabled state or other values, so Show redraws every
    // control from the values afterwards.
    connect(group, &QButtonGroup::idClicked, this, [this](int task) {
        TakeControls();
        m_values.ClickTask(task);
        Show();
    });
    layout->addWidget(taskBox);

    auto* opsBox = new QGroupBox(QStringLiteral("Operations"));
    auto* ops = new QVBoxLayout(opsBox);
    m_copyToFavorites =
        Box("&Copy Tessel Bookmarks to Internet Explorer Favorites", "copyToFavorites", ops);
    m_copyToBookmarks =
        Box("C&opy Internet Explorer Favorites to Tessel Bookmarks", "copyToBookmarks", ops);
    m_deleteFavorites = Box("&Delete Internet Explorer Favorites that are not in Tessel Bookmarks",
                            "deleteFavorites", ops);
    m_deleteBookmarks =
        Box("D&elete Tessel Bookmarks that are not in Internet Explorer", "deleteBookmarks", ops);
    m_subfolders = Box("Include &subfolders when synchronizing", "includeSubfolders", ops);
    layout->addWidget(opsBox);

    auto* form = new QFormLayout;
    auto* favRow = new QHBoxLayout;
    m_favorites = new QLineEdit;
    m_favorites->setObjectName(QStringLiteral("favoritesFolder"));
    m_favorites->setAccessibleName(QStringLiteral("Favorites folder"));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."));
    browse->setObjectName(QStringLiteral("browse"));
    // Without a chooser nothing happens. Taking the controls first lets the values' Browse see the
    // folder as currently typed, and its result is written back into the edit.
    connect(browse, &QPushButton::clicked, this, [this] {
        if (!m_files)
            return;
        TakeControls();
        m_values.Browse(*m_files);
        m_favorites->setText(m_values.FavoritesFolder);
    });
    favRow->addWidget(m_favorites, 1);
    favRow->addWidget(browse);
    form->addRow(QStringLiteral("Favorites folder:"), favRow);
    m_bookmarks = new QLineEdit;
    m_bookmarks->setObjectName(QStringLiteral("bookmarkFolder"));
    m_bookmarks->setAccessibleName(QStringLiteral("Bookmark folder"));
    // Read-only because its text comes from BookmarkFolderText and TakeControls never reads it
    // back.
    m_bookmarks->setReadOnly(true);
    form->addRow(QStringLiteral("Bookmark folder:"), m_bookmarks);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox;
    // Synchronize accepts and Close rejects, so only Synchronize leads to validation.
    auto* sync = buttons->addButton(QStringLiteral("Synchronize"), QDialogButtonBox::AcceptRole);
    sync->setObjectName(QStringLiteral("synchronize"));
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Until this call the controls are blank; it loads the task, boxes and both folders from the
    // values.
    Show();
}

// Exactly one radio is ticked when TaskChoice is 0, 1 or 2; any other value leaves all three
// unticked.
void CSyncDialog::Show() {
    for (int task = 0; task < 3; ++task)
        m_tasks[task]->setChecked(m_values.TaskChoice == task);
    const std::pair<QCheckBox*, bool> boxes[] = {
        {m_copyToFavorites, m_values.CopyToFavorites},
        {m_copyToBookmarks, m_values.CopyToBookmarks},
        {m_deleteFavorites, m_values.DeleteFavorites},
        {m_deleteBookmarks, m_values.DeleteBookmarks},
        {m_subfolders, m_values.IncludeSubfolders},
    };
    // All five boxes, subfolders included, share BoxesEnabled, so one value enables or disables
    // them together.
    for (const auto& [box, on] : boxes) {
        box->setChecked(on);
        box->setEnabled(m_values.BoxesEnabled);
    }
    m_favorites->setText(m_values.FavoritesFolder);
    m_bookmarks->setText(m_values.BookmarkFolderText());
}

// The task radios are not read here, because TaskChoice changes only through ClickTask. The
// read-only bookmark folder is not read either.
void CSyncDialog::TakeControls() {
    m_values.CopyToFavorites = m_copyToFavorites->isChecked();
    m_values.CopyToBookmarks = m_copyToBookmarks->isChecked();
    m_values.DeleteFavorites = m_deleteFavorites->isChecked();
    m_values.DeleteBookmarks = m_deleteBookmarks->isChecked();
    m_values.IncludeSubfolders = m_subfolders->isChecked();
    m_values.FavoritesFolder = m_favorites->text();
}

// The controls are copied in before Ok, so Ok judges what is on screen and may prompt through the
// prompter and use the store.
bool CSyncDialog::Validate() {
    TakeControls();
    if (!m_values.Ok(m_prompter, m_store)) {
        m_favorites->setFocus();
        return false;
    }
    return true;
}
