// The bridge pillar has fallen: "main" raises the floor that its fallen stone makes over the
// pit, so that the way across holds.
// Globals (strings, from the component): Floor.

function main() {
    MovingPlatformSetAlive(FindEntity(Floor), true);
}
