#pragma once

#include "Layouts/AboutDialog.h"

namespace Zida {
class ContentManager;
}

// The About box: name, version, copyright and the maker's link. Eight clicks
// on the version label open the developer options (service environment,
// beta updates, developer flags), stored in the configuration store.
class VornMoviesAboutDialog : public AboutDialog
{
public:
    // The manager is told the chosen service environment.
    VornMoviesAboutDialog(wxWindow* parent, Zida::ContentManager& contentManager);
    ~VornMoviesAboutDialog() override;

protected:
    void OnAppVersionClick(wxMouseEvent& event) override;

private:
    void ShowDeveloperOptions();

    Zida::ContentManager& m_contentManager;
    int m_clickCount = 0;
};
