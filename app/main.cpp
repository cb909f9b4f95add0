// Placeholder entry; the program entry lands with the option parser.
int main() { return 0; }
