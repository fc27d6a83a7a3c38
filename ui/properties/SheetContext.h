#pragma once

#include <QString>

#include <functional>

class COptionsValues;
class CBookmarkDocument;
class IPrompter;
class ISettingsStore;
class ISignInControl;

// What the property sheets need of the program around them. Empty members switch off what
// depends on them (no sign-in control: always signed out; no prompter: no questions).
struct CSheetContext {
    CBookmarkDocument* Doc = nullptr;
    ISignInControl* SignIn = nullptr;
    IPrompter* Prompter = nullptr;
    const COptionsValues* Options = nullptr;
    ISettingsStore* Store = nullptr;
    // Runs a command of the main window (32912 "Customize highlights...").
    std::function<void(int command)> SendCommand;
    // Says something quietly in the main window's status bar.
    std::function<void(const QString& text)> ShowStatus;
};
