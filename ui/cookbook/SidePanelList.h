#pragma once

#include <functional>
#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>
#include "core/AppListener.h"
#include "ui/cookbook/CatalogueLoader.h"
#include "ui/cookbook/RecipeListing.h"
#include "ui/cookbook/SidePanelHeaderListener.h"
#include "ui/cookbook/SidePanelListListener.h"

/**
    The cookbook: the side panel's list of recipe rows. RecipeListing says
    what it holds; this component paints each row in its recipe's palette
    with the logo or a download, update or install mark, and acts on clicks:
    a plain click opens the recipe (or first offers the installer of a tool
    it still needs, once per recipe and tool), a click on the mark of a row
    with a web page, or a double click on it, offers to open that page.

    Web pages come from the network: only http and https addresses are
    opened, through the system opener's argument list.

    The catalogue is fetched by a CatalogueLoader off the message thread: a
    full rebuild that wants it starts the fetch and lists the local rows at
    once, with a line under the list saying "catalogue not available" until
    the answer arrives (and after a failure, until a later rebuild brings
    one); the answer rebuilds the list. With no maker server configured the
    line says "no catalogue is configured" and nothing is asked.

    While a job runs the recipe it runs stays chosen: a click on a row opens
    nothing and offers no installer (the list may still be browsed, and a
    catalogue row's page still be offered), and a line over the list says
    why. A filter that matches nothing says so in the empty list, and every
    change of the filter shows the list from its top.

    Message thread only (the loader's own thread does nothing but fetch). The two prompts are modal (askOkCancel), so tests
    replace them.
*/
class SidePanelList : public juce::Component,
                      public juce::ListBoxModel,
                      public SidePanelListListener
{
public:
    explicit SidePanelList (CatalogueLoader::Source catalogue = CatalogueLoader::Source::makerServer());
    ~SidePanelList() override;

    // SidePanelListListener
    void setFilterText (juce::String text) override;
    void rebuildList() override;
    void openRecipeAtRow (int row) override;
    void selectRecipeByFile (juce::String path) override;
    void getInstallerRecipes (juce::StringArray& paths, juce::StringArray& tools, juce::StringArray& titles) override;
    void selectRecipeByUuid (juce::String uuid) override;
    void reselectCurrentRecipe() override;

    // juce::Component
    void paint (juce::Graphics&) override;
    void resized() override;

    // juce::ListBoxModel
    int getNumRows() override                                   { return items.size(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    juce::String getNameForRow (int row) override;
    void selectedRowsChanged (int) override {}
    void backgroundClicked (const juce::MouseEvent&) override {}

    /** The click action: the web-page prompt for a hit on a row's mark, else open or offer an installer. */
    void itemClicked (int row, bool iconHit);

    /** Asks the web-page question and opens the row's page on OK. */
    void offerWebPage (int row);

    /** The rows as built by the last rebuild. */
    const juce::Array<juce::var>& getItems() const noexcept     { return items; }
    juce::String getFilterText() const                          { return filterText; }
    int getCurrentRow() const noexcept                          { return currentRow; }
    juce::ListBox& getListBox() noexcept                        { return listBox; }
    bool isCatalogueLoading() const noexcept                    { return loader.isLoading(); }

    /** The line under the list; empty while it is hidden. */
    juce::String getCatalogueStatus() const;

    /** Called by the window when a job starts or ends: shows or hides the line that says
        a recipe runs. The click itself asks the application (isBusy, isJobRunning). */
    void setJobRunning (bool running);

    /** The line over the list while a job runs, and the word in an empty filtered list;
        each empty while hidden. */
    juce::String getRunningNote() const;
    juce::String getEmptyListNote() const;

    static constexpr const char* jobRunningNote = "A recipe is running: choose another when it ends";
    static constexpr const char* noRecipeMatches = "no recipe matches";

    static constexpr const char* catalogueNotAvailable = "catalogue not available";
    static constexpr const char* noCatalogueConfigured = "no catalogue is configured";
    juce::Rectangle<int> getIconArea() const noexcept           { return iconArea; }

    /** Gives the application's icon typeface (set by the application; none: no glyphs). */
    std::function<juce::Typeface::Ptr()> iconTypefaceSource;

    juce::Array<AppListener*> appListeners;
    juce::Array<SidePanelHeaderListener*> headerListeners;

    static constexpr int rowHeight = 130;

    /** A row's text as drawn: a hyphen-minus that signs a number (at the start, after a
        space or an opening bracket, before a digit) becomes the minus sign. JUCE's
        fitted text breaks lines after a hyphen-minus, which parted "-16 LUFS" from its
        sign; it never breaks after the minus sign, which both embedded fonts carry. */
    static juce::String withMinusSigns (const juce::String& text);

protected:
    /** A modal OK/Cancel question titled with the application's name; true for OK. */
    virtual bool askOkCancel (const juce::String& message);

private:
    void rebuild (bool askServer);
    void catalogueArrived (std::optional<juce::String> text);
    void updateCatalogueStatus();
    void updateEmptyListNote();
    bool isAnyJobRunning() const;
    juce::String rowText (int row, const char* key) const;

    RecipeListing listing;
    CatalogueLoader loader;
    juce::Label catalogueStatus, runningNote, emptyListNote;
    juce::Array<juce::var> items;
    juce::Font descriptionFont, titleFont;
    juce::ListBox listBox;
    juce::String filterText;
    int currentRow = -1;
    juce::StringArray askedInstallKeys;
    std::unique_ptr<juce::Drawable> recipeLogo;
    juce::Rectangle<int> iconArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidePanelList)
};
