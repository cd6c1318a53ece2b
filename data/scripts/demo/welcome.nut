// The welcome: when the player first stands at the start, the start prompt shows until she
// walks three units away.

function main() {
    ShowMessage(1.0, 3.0, "UITutorialStart");
}
