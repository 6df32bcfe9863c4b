// Not yet the reminder: the screens are still to come.
int main() { return 0; }
