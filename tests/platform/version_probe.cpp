// A program that does nothing but carry the version block, as the real executable does:
// nothing here refers to the block, so the tests show that linking stampwell_version is
// enough to keep it.
int main()
{
    return 0;
}
