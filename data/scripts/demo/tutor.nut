// Shows the player how the slash is drawn: the gesture tutor traces a straight line across
// the screen, from the lower left to the upper right. "main" runs when the player first
// stands at the start.

function main() {
    ShowLine(-0.625, -0.25, 0.625, 0.25);
}
