/*
 * Copies a bookmark's editable fields into working values and writes them back, decoding and
 * encoding the password and custom text only when the bookmark's level is 0 or a master-key
 * context is given. LoadItemValues copies the plain fields and then calls FillSecrets, which the
 * sheet can call again after a sign-in. StoreItemValues writes the plain fields back, encodes
 * either the edited secrets or, when the sheet never held them, freshly decoded stored ones, and
 * then notifies the bookmark's folder. WipeSecrets overwrites both secrets and marks them
 * unloaded.
 */
#include "ui/properties/ItemValues.h"

#include "security/Blowfish.h"
#include "store/Bookmark.h"
#include "store/Folder.h"

namespace {

// The context DecodeField and EncodeField want: the master-key context while signed in,
// otherwise an unkeyed one that level 0 does not use.
const CBlowfish* ContextFor(const CBlowfish* signedInKey) {
    // Built once on first use and shared by every call made while signed out.
    static const CBlowfish unkeyed;
    return signedInKey ? signedInKey : &unkeyed;
}

// Secrets are reachable at level 0 in any state, at other levels only while signed in.
bool CanUseSecrets(const CBookmark& item, const CBlowfish* signedInKey) {
    return item.Security == 0 || signedInKey != nullptr;
}

} // namespace

void CItemValues::WipeSecrets() {
    WipeText(Password);
    WipeText(CustomText);
    SecretsLoaded = false;
}

CItemValues LoadItemValues(const CBookmark& item, const CBlowfish* signedInKey) {
    CItemValues v;
    v.Name = item.Name;
    v.Url = item.Url();
    v.Description = item.Description;
    v.TagIds = item.Tags.Ids;
    v.Comment = item.Comment;
    v.Keyword = item.Keyword;
    v.DateAdded = item.DateAdded;
    v.LastVisit = item.LastVisit;
    // An unset last visit gives the current time as the fallback, so the pickers always have a
    // date to show.
    v.LastVisitFallback = item.LastVisit.IsSet() ? item.LastVisit : COleDateTime::GetCurrentTime();
    v.Rating = item.Rating;
    v.Visits = item.Visits;
    v.Highlight = item.Highlight;
    v.UserName = item.UserName;
    v.Security = item.Security;
    // The values are fresh here, so both secrets are empty and both are decoded when allowed.
    FillSecrets(v, item, signedInKey);
    v.SendPasswordAfterUserName = item.HasFlag(CBookmark::SendPasswordAfterUserName);
    v.TabCount = item.TabCount;
    v.SubmitLogon = item.HasFlag(CBookmark::SubmitLogon);
    v.Notes = item.Notes;
    v.Browser = item.Browser;
    v.ExcludeFromDeadLinkCheck = item.HasFlag(CBookmark::ExcludeFromDeadLinkCheck);
    return v;
}

bool FillSecrets(CItemValues& values, const CBookmark& item, const CBlowfish* signedInKey) {
    // When the secrets cannot be used the flag is returned unchanged, so values that already held
    // them still report them loaded.
    if (!CanUseSecrets(item, signedInKey))
        return values.SecretsLoaded;
    const CBlowfish* context = ContextFor(signedInKey);
    // Only empty boxes are filled, so edits survive a sign-in: a password typed while signed out
    // stays, and only an empty custom text is decoded.
    if (values.Password.isEmpty())
        item.DecodeField(item.PasswordData, context, values.Password);
    if (values.CustomText.isEmpty())
        item.DecodeField(item.CustomTextData, context, values.CustomText);
    values.SecretsLoaded = true;
    return true;
}

void StoreItemValues(const CItemValues& values, CBookmark& item, const CBlowfish* signedInKey) {
    item.Name = values.Name;
    item.SetUrl(values.Url);
    item.Description = values.Description;
    item.Tags.Ids = values.TagIds;
    item.Comment = values.Comment;
    item.Keyword = values.Keyword;
    item.Rating = values.Rating;
    item.DateAdded = values.DateAdded;
    item.LastVisit = values.LastVisit;
    item.Visits = values.Visits;
    item.Highlight = values.Highlight;
    item.UserName = values.UserName;

    // Signed out at level 1 or 2, the stored encoded data and Security stay exactly as they were.
    if (CanUseSecrets(item, signedInKey)) {
        const CBlowfish* context = ContextFor(signedInKey);
        // Local copies keep the values const; they are wiped once encoded.
        QString password = values.Password;
        QString customText = values.CustomText;
        if (!values.SecretsLoaded) {
            // The sheet never held the stored secrets: keep them rather than empty them.
            WipeText(password);
            WipeText(customText);
            item.DecodeField(item.PasswordData, context, password);
            item.DecodeField(item.CustomTextData, context, customText);
        }
        // Signed in, the chosen level applies, and the secrets are encoded for it.
        if (signedInKey)
            item.Security = values.Security;
        QByteArray data;
        // When encoding fails the bookmark keeps its old data; the buffer is cleared before its
        // reuse for the custom text.
        if (item.EncodeField(password, context, data))
            item.PasswordData = data;
        data.clear();
        if (item.EncodeField(customText, context, data))
            item.CustomTextData = data;
        WipeText(password);
        WipeText(customText);
    }

    item.SetFlag(CBookmark::SendPasswordAfterUserName, values.SendPasswordAfterUserName);
    item.TabCount = values.TabCount;
    item.SetFlag(CBookmark::SubmitLogon, values.SubmitLogon);
    item.Notes = values.Notes;
    item.Browser = values.Browser;
    item.SetFlag(CBookmark::ExcludeFromDeadLinkCheck, values.ExcludeFromDeadLinkCheck);
    // The folder is told last, after every field has been written.
    if (item.Parent)
        item.Parent->RaiseBookmarkChanged(&item);
}
