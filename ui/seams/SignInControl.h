#pragma once

class CBlowfish;
class QWidget;

// The sign-in state of the master password, as windows that show or hide stored secrets need
// it.
class ISignInControl {
public:
    virtual ~ISignInControl() = default;
    // The master-key context while signed in; null while signed out.
    virtual const CBlowfish* SignedInKey() const = 0;
    // Runs the sign-in dialog over parent; true when the user is signed in afterwards.
    virtual bool SignIn(QWidget* parent) = 0;
    virtual void SignOut() = 0;
};
