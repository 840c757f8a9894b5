import QtQuick
import QtQuick.Controls

// A push button of the window. Its enabling comes from `why_disabled`, the
// reason it cannot act now (empty when it can): the hover tooltip and screen
// readers tell that reason. Enter and Return act as Space does.
Button {
    id: control

    property string why_disabled: ""

    enabled: why_disabled === ""
    Accessible.name: text
    Accessible.description: why_disabled

    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    FocusFrame {}
}
