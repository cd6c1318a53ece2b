// Both ring switches struck: "main" turns the disc's two rings back, the inner one first.
function main() {
    TriggerRingOnDisc(1);
    TriggerRingOnDisc(2);
    Print("The rings of the disc turn.");
}
