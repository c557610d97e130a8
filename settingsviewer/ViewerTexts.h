#pragma once
// Text numbers of the settings viewer in the setup programs' string table.

namespace setup {

enum ViewerTextId : int {
    kTextSettingName = 912,
    kTextSettingCategory = 913,
    kTextSettingDescription = 914,
    kTextNotASetting = 915,
    kTextSettingFileTitle = 916,
    kTextViewerUsage = 917,
};

}  // namespace setup
