// The guardian arena's entry: "main" runs when the Player first steps into the entry box and
// wakes the guardian.

function main() {
    AwakeGuardian(FindEntity("Guardian"));
    Print("The guardian wakes.");
}
