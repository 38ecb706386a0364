#pragma once

#include "MivoraComponent.h"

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
