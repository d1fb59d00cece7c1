import { inject, type InjectionKey } from "vue";
import type { SettingsForm } from "../../helpers/settings";

export const formKey: InjectionKey<SettingsForm> = Symbol("settings form");

/** The reactive form of the enclosing settings dialog. */
export function useForm(): SettingsForm {
    return inject(formKey)!;
}
