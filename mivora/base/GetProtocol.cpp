#include "GetProtocol.h"

namespace {

// The components in creation order; the list owns them. It is never
// destroyed: the components are released in order at quit, and a process
// that ends without quitting (exit() from a lost display) must not have the
// static destructors tear them down under running threads, after the
// statics they reach (the notification centre, the user defaults) are gone.
std::vector<std::unique_ptr<MivoraComponent>> &sgMVComponents = *new std::vector<std::unique_ptr<MivoraComponent>>;
ProgressPanel *sgProgressPanel = nullptr;
MenuManager *sgMenuManager = nullptr;

} // namespace

std::vector<MivoraComponent *> MVComponents()
{
    std::vector<MivoraComponent *> components;
    components.reserve(sgMVComponents.size());
    for (const auto &component : sgMVComponents)
        components.push_back(component.get());
    return components;
}

ProgressPanel *GetProgressPanel()
{
    return sgProgressPanel;
}

MenuManager *GetMenuManager()
{
    return sgMenuManager;
}

void AppendMVComponent(std::unique_ptr<MivoraComponent> component)
{
    if (component)
        sgMVComponents.push_back(std::move(component));
}

std::unique_ptr<MivoraComponent> TakeLastMVComponent()
{
    if (sgMVComponents.empty())
        return nullptr;
    std::unique_ptr<MivoraComponent> component = std::move(sgMVComponents.back());
    sgMVComponents.pop_back();
    return component;
}

void SetProgressPanel(ProgressPanel *panel)
{
    sgProgressPanel = panel;
}

void SetMenuManager(MenuManager *manager)
{
    sgMenuManager = manager;
}
