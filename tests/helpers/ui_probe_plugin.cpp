// A test-only Qt plugin that program tests load into the real tesselbox
// (QT_PLUGIN_PATH naming its folder, QT_QPA_GENERIC_PLUGINS=tesselprobe:<file>). It changes
// nothing in the program: it only looks. Whenever what the window shows changes, it writes to
// the file (replacing it at once) the folder selected in the folder tree, the text of the find
// box, the rows of the bookmark list (name and URL) and the caption of an open modal dialog, one
// per line:
//
//     folder<TAB>Search Results
//     box<TAB>alpha
//     row<TAB>Alpha page<TAB>https://example.org/a
//     modal<TAB>Add Bookmark 1 of 1 (0 Added) to Tessel
//
// It also writes the selected rows of the list and the entries of an open popup menu (mnemonics
// left out):
//
//     selected<TAB>Alpha page
//     menu<TAB>Restore
//
// The bookmark list's current row (its name), the class of the widget with the keyboard focus
// and the status bar's message follow when there are any:
//
//     current<TAB>Alpha page
//     focus<TAB>CBookmarkList
//     status<TAB>Merged with the version changed elsewhere: 1 added, ...
//
// A modal message box adds its text (line breaks as spaces):
//
//     message<TAB>Cannot open /tmp/x.tsb: not a regular file (a named pipe).
//
// While a wizard is open over the window it adds the page shown and the check boxes of that
// page with their state (1 ticked, 0 not):
//
//     wizard<TAB>pageStartup
//     check<TAB>startMinimized<TAB>1
//
// The program under test does not know of it; the test reads the file as a user reads the
// screen.

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGenericPlugin>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>
#include <QWizard>

namespace {

class CUiProbe : public QObject {
public:
    explicit CUiProbe(QString file) : m_file(std::move(file)) {
        auto* timer = new QTimer(this);
        timer->setInterval(50);
        connect(timer, &QTimer::timeout, this, &CUiProbe::Look);
        timer->start();
    }

private:
    void Look() {
        QAbstractItemView* tree = nullptr;
        QAbstractItemView* list = nullptr;
        QComboBox* box = nullptr;
        QStatusBar* status = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->inherits("CMainWindow"))
                continue;
            for (QAbstractItemView* view : top->findChildren<QAbstractItemView*>()) {
                if (view->inherits("CFolderTree"))
                    tree = view;
                else if (view->inherits("CBookmarkList"))
                    list = view;
            }
            box = top->findChild<QComboBox*>(QStringLiteral("findBox"));
            status = top->findChild<QStatusBar*>();
        }
        if (!tree || !list || !list->model())
            return;
        QString text;
        text += QStringLiteral("folder\t") + tree->currentIndex().data().toString() + u'\n';
        text += QStringLiteral("box\t") + (box ? box->currentText() : QString()) + u'\n';
        if (auto* wizard = qobject_cast<QWizard*>(QApplication::activeModalWidget());
            wizard && wizard->currentPage()) {
            QWizardPage* page = wizard->currentPage();
            text += QStringLiteral("wizard\t") + page->objectName() + u'\n';
            for (const QCheckBox* box : page->findChildren<QCheckBox*>())
                text += QStringLiteral("check\t") + box->objectName() + u'\t' +
                        (box->isChecked() ? u'1' : u'0') + u'\n';
        }
        const QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            text += QStringLiteral("row\t") + model->index(row, 0).data().toString() + u'\t' +
                    model->index(row, 1).data().toString() + u'\n';
        }
        if (list->selectionModel())
            for (const QModelIndex& index : list->selectionModel()->selectedRows())
                text += QStringLiteral("selected\t") + index.data().toString() + u'\n';
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            for (const QAction* action : menu->actions())
                if (!action->isSeparator() && action->isVisible())
                    text += QStringLiteral("menu\t") + QString(action->text()).remove(u'&') + u'\n';
        if (list->currentIndex().isValid())
            text += QStringLiteral("current\t") +
                    list->currentIndex().siblingAtColumn(0).data().toString() + u'\n';
        if (QWidget* focus = QApplication::focusWidget())
            text += QStringLiteral("focus\t") +
                    QString::fromLatin1(focus->metaObject()->className()) + u'\n';
        if (status && !status->currentMessage().isEmpty())
            text += QStringLiteral("status\t") + status->currentMessage() + u'\n';
        if (QWidget* modal = QApplication::activeModalWidget()) {
            text += QStringLiteral("modal\t") + modal->windowTitle() + u'\n';
            if (auto* message = qobject_cast<QMessageBox*>(modal))
                text += QStringLiteral("message\t") + message->text().replace(u'\n', u' ') + u'\n';
        }
        if (text == m_last)
            return;
        QSaveFile out(m_file);
        if (out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) >= 0 && out.commit())
            m_last = text;
    }

    QString m_file;
    QString m_last;
};

} // namespace

class CUiProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "ui_probe_plugin.json")
public:
    QObject* create(const QString& key, const QString& options) override {
        if (key.compare(QStringLiteral("tesselprobe"), Qt::CaseInsensitive) != 0 ||
            options.isEmpty())
            return nullptr;
        return new CUiProbe(options);
    }
};

#include "ui_probe_plugin.moc"
