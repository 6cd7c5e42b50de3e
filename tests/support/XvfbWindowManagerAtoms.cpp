#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

// Under a bare Xvfb no window manager has created the window-manager atoms
// (WM_PROTOCOLS, WM_STATE ...). JUCE's X11 layer looks them up once when it
// connects, without creating them, and later sets or reads the property "atom
// 0" on every top-level window it makes (an alert, a document window), which
// the server answers with an error that ends the process. Creating the atoms
// before JUCE connects gives the tests the atoms a desktop has. The connection
// stays open on purpose: when its last client leaves, Xvfb resets and forgets
// its atoms.
namespace
{
    struct WindowManagerAtoms
    {
        WindowManagerAtoms()
        {
            const char* display = std::getenv ("DISPLAY");

            if (display == nullptr)
                return;

            if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
            {
                using OpenDisplay = void* (*) (const char*);
                using InternAtom = unsigned long (*) (void*, const char*, int);

                auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
                auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));

                if (openDisplay != nullptr && internAtom != nullptr)
                    if (void* connection = openDisplay (display))
                        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                            "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                            "_NET_WM_STATE_HIDDEN" })
                            internAtom (connection, name, 0);
            }
        }
    };

    const WindowManagerAtoms windowManagerAtoms;
}
