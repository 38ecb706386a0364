#include "GetProtocol.h"

namespace {

// The components in creation order; the list owns them.
std::vector<std::unique_ptr<MivoraComponent>> sgMVComponents;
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
