int main() { return 0; }  // placeholder until the program lands
