// TagPopoverCloser: closes the open tag popovers of tag fields when a press lands elsewhere in
// their window, as a menu closes: the field keeps what was typed and the focus moves on to the
// field's next key view. Fields report their popovers as they open and close. Main thread
// only.
#pragma once

class QApplication;
class QWidget;
class TagsPopoverController;

namespace TagPopoverCloser {
void popoverOpened(TagsPopoverController* controller);
void popoverClosed(TagsPopoverController* controller);
// Closes the popovers of fields in `widget`'s window when the press at `widget` is neither the
// field nor its editor.
void closePopoversNotRelatedToPress(QWidget* widget);
// Watches every mouse press of the application for the rule above (once per application).
void install(QApplication& app);
}  // namespace TagPopoverCloser
