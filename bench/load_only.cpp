// The start-up reference for bench_cli: loads the libraries the program is linked with,
// then returns at once.
int main()
{
    return 0;
}
