#pragma once

#include <QString>

// The election of the running instance: a starting process holds this lock on the instance
// folder (flock) from the moment it looks for a running instance
// until its own socket listens (or it knows it hands over). Of several processes started at the
// same moment, exactly one finds no instance and becomes it; the others find its socket.
class CInstanceElection {
public:
    // Takes the lock, waiting at most waitMs for another starter to finish. Without a folder,
    // or when the lock cannot be had in time, Held() is false and the start goes on unguarded.
    explicit CInstanceElection(const QString& folder, int waitMs = 5000);
    ~CInstanceElection();
    CInstanceElection(const CInstanceElection&) = delete;
    CInstanceElection& operator=(const CInstanceElection&) = delete;

    bool Held() const { return m_fd >= 0; }
    void Release();

private:
    int m_fd = -1;
};
