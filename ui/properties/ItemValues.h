#pragma once

#include "security/SecretText.h"

#include "common/DateTime.h"

#include <QList>
#include <QString>

class CBlowfish;
class CBookmark;

// The working values of the bookmark property sheet: a copy of every field the user can edit.
// Nothing reaches the bookmark until StoreItemValues.
struct CItemValues {
    // General
    QString Name;
    QString Url;
    QString Description;
    QString Comment;
    QString Keyword;
    QList<qint32> TagIds;
    qint32 Rating = 0;
    COleDateTime DateAdded = COleDateTime::GetCurrentTime();
    COleDateTime LastVisit;
    // What the last-visit pickers show when a visit count is typed.
    COleDateTime LastVisitFallback = COleDateTime::GetCurrentTime();
    qint32 Visits = 0;
    qint32 Highlight = 0;
    // Password
    QString UserName;
    QString Password;
    QString CustomText;
    qint32 Security = 1;
    bool SendPasswordAfterUserName = false;
    qint32 TabCount = 1;
    bool SubmitLogon = false;
    // True when Password and CustomText hold the bookmark's decoded secrets (or the user's
    // edits of them); false when they could not be decoded (signed out, level 1 or 2).
    bool SecretsLoaded = false;
    // Notes
    QString Notes;
    // Advanced
    qint32 Browser = -1;
    bool ExcludeFromDeadLinkCheck = false;

    // Overwrites the secrets before they are dropped.
    void WipeSecrets();
};

// The values of a bookmark. The password and custom text are decoded when the bookmark's
// Security is 0 or signedInKey is given (signed in); otherwise they stay empty.
CItemValues LoadItemValues(const CBookmark& item, const CBlowfish* signedInKey);

// Fills empty Password and CustomText from the bookmark after a sign-in; true when the
// secrets are loaded afterwards.
bool FillSecrets(CItemValues& values, const CBookmark& item, const CBlowfish* signedInKey);

// Writes the values into the bookmark and raises BookmarkChanged on its folder (if it has one).
// The secrets are encoded when the bookmark's Security is 0 or the user is signed in; while
// signed in the values' Security becomes the bookmark's and the secrets are encoded for it,
// while signed out Security is kept. Secrets that were never loaded are never written over the
// stored ones.
void StoreItemValues(const CItemValues& values, CBookmark& item, const CBlowfish* signedInKey);
