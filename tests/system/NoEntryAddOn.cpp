// A shared object that loads fine but is no Deskbar add-on: it exports no instantiate_deskbar_item.
extern "C" int not_a_deskbar_item()
{
	return 0;
}
