#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

typedef struct xcb_connection_t xcb_connection_t;

// A reply or event that xcb allocated for the caller, freed when it goes.
struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using XcbReply = std::unique_ptr<T, XcbFree>;

// A connection of its own to an X display and the root window of the display's default screen;
// it disconnects when destroyed.
class CX11Connection {
public:
    // Connects to the display named by $DISPLAY (or the given name). On failure (no server,
    // no such screen) it holds no connection.
    explicit CX11Connection(const char* displayName = nullptr);
    ~CX11Connection();
    CX11Connection(const CX11Connection&) = delete;
    CX11Connection& operator=(const CX11Connection&) = delete;

    bool Connected() const { return m_connection != nullptr; }
    // Not connected, or the connection broke since (the server went away).
    bool Broken() const;

    xcb_connection_t* Get() const { return m_connection; }
    std::uint32_t Root() const { return m_root; }

private:
    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
};
