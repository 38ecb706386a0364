#pragma once

#include "MivoraComponent.h"

#include <memory>
#include <vector>

class MenuManager;
class ProgressPanel;

// The components in creation order; empty before they are created and after
// quit has released them. Main thread only.
std::vector<MivoraComponent *> MVComponents();

// The first component, in creation order, that implements the interface P;
// null when none does (or when there are no components).
template<typename P>
P *GetProtocol()
{
    for (MivoraComponent *component : MVComponents()) {
        if (P *found = dynamic_cast<P *>(component))
            return found;
    }
    return nullptr;
}

// The shared progress panel and menu manager; null before launch has made
// them reachable.
ProgressPanel *GetProgressPanel();
MenuManager *GetMenuManager();

// The shell's side. Launch appends each component as it creates it (the list
// owns it), so that a component may look up the ones before it while it is
// being created; quit takes them back last first, each leaving the list
// before it is destroyed. Main thread only.
void AppendMVComponent(std::unique_ptr<MivoraComponent> component);
std::unique_ptr<MivoraComponent> TakeLastMVComponent(); // null when empty
// Launch makes the shared panel and menu manager reachable (not owned); null
// forgets them.
void SetProgressPanel(ProgressPanel *panel);
void SetMenuManager(MenuManager *manager);
