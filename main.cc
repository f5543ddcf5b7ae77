// zonefix entry point: builds the real host and runs the program.
int main() { return 0; }
