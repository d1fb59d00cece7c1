#pragma once

class QObject;
class QWidget;

namespace reelkeeper {

/// Must run before the Qt application is made.
void prepare_web_view();

/// A view of the embedded front end, which reaches `bridge` under that name and can go to no other page. Its profile
/// lies in the folder that `WEBVIEW2_USER_DATA_FOLDER` names.
[[nodiscard]] QWidget* make_web_view(QObject& bridge, QWidget& parent);

}  // namespace reelkeeper
