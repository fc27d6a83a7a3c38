#pragma once

#include <boost/signals2/connection.hpp>

#include <functional>

class CBlowfish;
class QWidget;

// The sign-in state of the master password, as windows that show or hide stored secrets need
// it.
class ISignInControl {
public:
    virtual ~ISignInControl() = default;
    // The master-key context while signed in; null while signed out.
    virtual const CBlowfish* SignedInKey() const = 0;
    // Whether the document has a master password (signing in first sets one when not).
    virtual bool HasMasterPassword() const { return true; }
    // Runs the sign-in dialog over parent; true when the user is signed in afterwards.
    virtual bool SignIn(QWidget* parent) = 0;
    virtual void SignOut() = 0;
    // Calls changed after each sign-in and sign-out, whoever caused it (a hot key, a timer, the
    // screen saver), until the connection is dropped.
    virtual boost::signals2::connection WatchState(std::function<void()> changed) = 0;
};
