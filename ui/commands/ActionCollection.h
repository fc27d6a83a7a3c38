#pragma once

#include <QObject>

#include <functional>
#include <map>

class QAction;
class QWidget;

// Whether a command can run now and whether its item shows a check mark.
struct CCommandState {
    bool Enabled = true;
    bool Checked = false;
};

// One QAction per command of the command table, made in one place and owned by the main
// window. Whoever handles a command (the main window, the document commands, a pane) gives the
// collection a handler and an update function; a command that nobody handles stays disabled.
// UpdateAll is the one place where enabling and check marks are decided: it asks every update
// function, as the framework's idle update would.
class CActionCollection final : public QObject {
    Q_OBJECT
public:
    using Run = std::function<void()>;
    using Update = std::function<CCommandState()>;

    // Makes the actions and adds them to the window so that their shortcuts work everywhere.
    explicit CActionCollection(QWidget* window);
    ~CActionCollection() override;

    // nullptr for a number that is no command.
    QAction* Action(int id) const;
    // The action of an object name ("actionSave"), nullptr when none.
    QAction* ActionNamed(const QString& name) const;

    // Without an update function the command is always enabled and unchecked. A command has one
    // handler: a second one for a number that has one is a programming error, asserted in debug
    // builds and refused otherwise (the first stays; false). RemoveHandler frees the number.
    bool SetHandler(int id, Run run, Update update = {});
    void RemoveHandler(int id);
    bool HasHandler(int id) const;

    // Runs the command as if its item had been chosen; false when nobody handles it or it is
    // disabled now.
    bool Execute(int id);

    // Decides enabling and check marks of every action.
    void UpdateAll();

Q_SIGNALS:
    // After a command ran (the window then updates the command states).
    void CommandRan(int id);

private:
    struct CEntry {
        QAction* action = nullptr;
        Run run;
        Update update;
    };
    void Trigger(int id);

    std::map<int, CEntry> m_entries;
};
