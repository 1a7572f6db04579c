#pragma once

// The hourglass while the program works, as a scope guard: set on
// construction, restored on destruction or by release(), whichever comes
// first. Guards nest, because Qt keeps a stack of override cursors; each
// guard restores only its own entry. Call release() before handing control to
// the user (a preview, a message box), so nobody works under an hourglass.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    void release();
    bool active() const { return active_; }

private:
    bool active_ = true;
};
